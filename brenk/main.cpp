// The BRENK archiver.
#include "brenk/program.h"

int main(int argc, char** argv) { brenk::run_program(argc, argv); }
