// Key lookup in text files made of "[Section]" lines and key=value lines. Keys
// and section names compare ignoring case, blanks included. Writing is not
// supported: the set operations check their arguments and change nothing.
#pragma once
#include <cstdint>

// Fills out with zeros, then with the default (at most size - 1 characters);
// 1 with the value in out when found, else 0 with the default left there.
int iniReadString(const char* section, const char* key, const char* defaultText, char* out, int32_t size,
                  const char* fileName);
// atoi of the value; fatal "Bad ini read!" when the key is missing.
int32_t iniReadInt(const char* section, const char* key, int32_t defaultValue, const char* fileName);
int iniReturnTrue();

class CIniFile {
 public:
  CIniFile();
  CIniFile(const char* fileName, const char* section);
  virtual ~CIniFile();
  // A missing key leaves the buffer empty.
  virtual int getString(const char* key, char* buffer, int32_t size);
  // Checks that a file and a section are set; writes nothing and gives 0.
  virtual int setString(const char* key, const char* value);

  void setFileName(const char* fileName);
  void setSection(const char* section);
  const char* fileName() const { return mFileName; }
  const char* section() const { return mSection; }

 private:
  char mFileName[256];
  char mSection[256];
};

// sscanf's result; the value is unchanged when the key is missing (-1).
int iniGetInt(CIniFile& ini, const char* key, int32_t* value);
int iniGetHex(CIniFile& ini, const char* key, uint32_t* value);
int iniGetFloat(CIniFile& ini, const char* key, float* value);
int iniGetDouble(CIniFile& ini, const char* key, double* value);
int iniGetBool(CIniFile& ini, const char* key, bool* value);
// CIniFile::setString's result.
int iniSetInt(CIniFile& ini, const char* key, int32_t value);
int iniSetHex(CIniFile& ini, const char* key, uint32_t value);
int iniSetFloat(CIniFile& ini, const char* key, float value);
int iniSetDouble(CIniFile& ini, const char* key, double value);
int iniSetBool(CIniFile& ini, const char* key, bool value);
