// The MORVA archiver.
#include "morva/program.h"

int main(int argc, char** argv) { morva::run_program(argc, argv); }
