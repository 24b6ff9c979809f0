// The GIF decoder alone: header and pixels of the first frame.

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quill::fuzz::CheckDecoder({data, size}, quill::DecodeGif, /*scaled=*/false);
  return 0;
}
