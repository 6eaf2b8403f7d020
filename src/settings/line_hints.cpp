// The report's words for each settings slip, from the rows that the sentence's are read from too.
#include "settings/settings.hpp"
#include "settings/slip_rows.hpp"

namespace zerudud {

SlipWords report_words(const LineFix& fix, Family family) {
  SlipWords said;
  using slip_rows::Part;
  using slip_rows::text_of;
  write_slip_text(text_of<Part::note>(fix.slip), fix, family, 0, true, said.note);
  write_slip_text(text_of<Part::hint>(fix.slip), fix, family, 0, true, said.hint);
  return said;
}

}  // namespace zerudud
