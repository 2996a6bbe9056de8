// The game's stop for a programming error or bad data: a fatal error through
// the port layer's error routine, with a formatted message.
#pragma once

[[noreturn]] void Game_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
