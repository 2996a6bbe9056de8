// The program's run, from its arguments to its exit status; main is this, and
// tests run it in-process to see where the game stood when it ended.
#pragma once
#include <string>
#include <vector>

int Program_main(const std::vector<std::string>& args);
