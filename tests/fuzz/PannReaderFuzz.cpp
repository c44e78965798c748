// libFuzzer entry for the drawing-format reader (see PannReaderFuzzCheck.h).
#include "tests/fuzz/FuzzSeeds.h"
#include "tests/fuzz/PannReaderFuzzCheck.h"

// Seeds come from the drawing code's own writers, one bare and one bundled with a picture, so
// mutation starts from both shapes. Inputs go to the shared check, which aborts on failure.
std::vector<std::string> QuillfernFuzzSeeds() {
  pathlib::Document drawing;
  const uint32_t group = drawing.AddGroup(drawing.rootId);
  pathlib::Path path;
  path.nodes.push_back({});
  drawing.AddPath(group, path, pathlib::PathStyle());
  drawing.AddTextBox(drawing.rootId, pathlib::InitTextBox());
  drawing.Rename(group, "g");
  const pathlib::Bytes pann = pathlib::EncodePann(drawing);
  const pathlib::Bytes bundle = pathlib::WriteDrawingBundle(pann, {{7, 2, 2, {1, 2, 3}}});
  return {std::string(pann.begin(), pann.end()), std::string(bundle.begin(), bundle.end())};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The result only says whether the input decoded, so it is dropped.
  pann_fuzz::CheckInput(data, size);
  return 0;
}
