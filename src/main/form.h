// The main form of the result program: its activation starts the one processing run.
#pragma once

#include <string>

#include "base/types.h"
#include "main/point_form.h"

namespace zirkona {

class TForm1 final : public PointForm {
 public:
  using PointForm::PointForm;

  // Searches the enclosing circle of the stored points into the result record.
  void drawshape();

  double dmax = 0;
  TRealPoint min;

 protected:
  void reset() override;
  // The result file says that nothing was found when a line is rejected.
  bool writes_after_rejection() const override { return true; }
  void compute() override { drawshape(); }
  std::string output_text() override;
};

// The whole result program over `platform`: the exit status is 0, 1 or 2.
int run_program(Platform& platform);

}  // namespace zirkona
