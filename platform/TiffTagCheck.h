// The first-directory items of a TIFF file we write, as TIFF readers check them.
//
// A photo's first-directory EXIF items (resolution, orientation, texts) go into the
// first directory of every TIFF file the program writes. There, readers check the tags
// TIFF defines: libtiff reports a value outside a tag's range (Orientation 9,
// ResolutionUnit 0) as an error, on which programs built on it refuse the whole file,
// and it warns about a wrong type or count and ignores the tag. In a JPEG's EXIF block
// nothing checks these items, so cameras and programs leave such values there;
// ResolutionUnit 0 ("unknown") is a common one.
//
// KeepReadableTiffItems leaves each checked tag of the first directory (the table in
// TiffTagCheck.cpp: the tags that EXIF's first directory and TIFF pages carry and
// libtiff checks) only where its type, count and values are ones TIFF allows:
// - A ResolutionUnit outside TIFF's 1..3 (0 is "unknown" in EXIF) becomes 1, "no
//   absolute unit", which is what an unknown unit is in TIFF; the resolution's numbers
//   stay, as a ratio. (Left out, the unit would read as inches.)
// - Text is cut after its first zero byte, or gets one when it has none: readers take a
//   text up to its first zero and warn about any other.
// - Any other item that cannot be valid (a type or count the tag does not have, a value
//   outside its range, a resolution that is not a positive number) is dropped.
// Items of tags outside the table, and every item of the EXIF, GPS and
// interoperability directories, stay byte for byte.

#ifndef QUILL_PLATFORM_TIFFTAGCHECK_H_
#define QUILL_PLATFORM_TIFFTAGCHECK_H_

#include "ImageProperties.h"

namespace quill {

void KeepReadableTiffItems(TImagePropertyList& items);

}  // namespace quill

#endif  // QUILL_PLATFORM_TIFFTAGCHECK_H_
