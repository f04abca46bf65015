// UNKAVRO: lists, tests and extracts the members of ZIP archives.
#include "unkavro/program.h"

int main(int argc, char** argv) { unkavro::run_program(argc, argv); }
