// The stage result's texts: the rescued prisoners' names and rank titles,
// the code names of stage 4's prisoners, the special prisoners' lines and the
// Japanese heading.
//
// Table Prisoner_Name_Table, a row per text (little-endian, 12 bytes): list
// (8-bit, below), index (8-bit, the text's place in its list), title (8-bit,
// an ordinary name's rank title, else 0), 8 bits of 0, blob offset and length
// (32-bit each) of the text (no NUL; escapes of the text layer allowed).
// Every list holds exactly its count of texts, each index once; the load
// refuses other counts, a title index of 23 or more, a text past the blob,
// an empty text and one longer than 32 bytes.
#pragma once
#include <cstdint>
#include <string>

#include "game/data/progdata.h"

enum PrisonerList : uint8_t {
  kNamesEnglish,           // 77 ordinary prisoners' names
  kNamesJapanese,          // the same 77 for the Japanese texts
  kTitlesEnglish,          // 23 rank titles
  kTitlesJapanese,         // 23
  kCodeWords,              // stage 4's 20 words
  kCodeNames,              // and their 20 code names ("MP" and two digits)
  kSpecialNamesEnglish,    // a line per special prisoner kind 0-4
  kSpecialTitlesEnglish,   // 5
  kSpecialNamesJapanese,   // 5
  kSpecialTitlesJapanese,  // 5
  kHeadingJapanese,        // 1: the Japanese title of the screen
  kPrisonerLists
};
constexpr uint8_t kPrisonerListCounts[kPrisonerLists] = {77, 77, 23, 23, 20, 20, 5, 5, 5, 5, 1};
constexpr uint32_t kPrisonerTextMax = 32;

extern const TableDef kPrisonerNameTable;

// Text i of the list, "" without program data.
std::string Prisoner_text(uint8_t list, uint8_t index);
// An ordinary name's rank title (0 without program data).
uint8_t Prisoner_title_of(uint8_t name);
