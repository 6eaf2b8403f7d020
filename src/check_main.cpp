#include "check/check.hpp"

int main(int argc, char** argv) {
  return zerudud::check::run(argc, argv);
}
