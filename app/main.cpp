// kz6: the handheld game on a Linux host.
#include <string>
#include <vector>

#include "app/program.h"

int main(int argc, char** argv) { return Program_main(std::vector<std::string>(argv + 1, argv + argc)); }
