// The Linux entry point: the arguments are the file system's bytes as they came.
#include "platform/program.hpp"

int main(int argc, char** argv) {
  return zerudud::platform::program(argc, argv);
}
