/*
 * Runs the search on the form's stored points and shows its message, if there is one.
 */
#include "main/form.h"

#include "output/result_text.h"
#include "solver/search.h"

namespace zirkona {

void TForm1::reset() {
  PointForm::reset();
  dmax = 0;
  min = TRealPoint{0, 0};
}

void TForm1::drawshape() {
  // Qualified, because the member of the same name hides the free function.
  const SearchOutcome outcome = zirkona::drawshape(stored_points(), unit().result);
  if (!outcome.message.empty()) platform().message_box(outcome.message);
}

std::string TForm1::output_text() { return result_text(unit().result); }

int run_program(Platform& platform) { return run_point_program<TForm1>(platform); }

}  // namespace zirkona
