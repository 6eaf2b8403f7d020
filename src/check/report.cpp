#include "check/check.hpp"

namespace zerudud::check {

int run(int, char**) {
  return 0;
}

}  // namespace zerudud::check
