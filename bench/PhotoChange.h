// The changes a user makes to a freshly opened photo before a save, shared by the save
// benchmarks and the fresh-process save probe.
//
// PrepareAsAfterOpen runs the idle-time preparation that follows the first paint of an
// opened photo to its end (the original image's and the committed copy's own blocks).
// MakeChange makes the change named: "edit" paints a 50 x 50 white square in the middle
// of the picture inside a document operation (so the original image and the committed
// copy keep blocks of their own, as after a stroke), "turn" turns the picture a quarter
// clockwise, "none" changes nothing; false for an unknown name or a failed change.

#ifndef QUILL_BENCH_PHOTOCHANGE_H_
#define QUILL_BENCH_PHOTOCHANGE_H_

#include <string>

class TZelGraphicsDocument;

namespace quillbench {

void PrepareAsAfterOpen(TZelGraphicsDocument& document);
bool MakeChange(TZelGraphicsDocument& document, const std::string& change);

}  // namespace quillbench

#endif  // QUILL_BENCH_PHOTOCHANGE_H_
