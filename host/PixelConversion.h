#pragma once
// The pixel formats this host gives a plug-in's clips, and the conversions between them and the
// 32-bit float RGBA pictures that image files are read into and written from.
//
// Byte and short components hold [0, 1] scaled to 255 and 65535: float values are clamped to
// that range and rounded to the nearest step. An Alpha picture made from RGBA keeps the alpha;
// an Alpha picture written back as RGBA becomes premultiplied white, (a, a, a, a).

#include <memory>
#include <string>
#include <vector>

#include "host/Image.h"

namespace ofxhost {

// The depths the host gives, deepest first (byte, short, float; not half).
const std::vector<std::string> &hostPixelDepths();
// The components the host gives (RGBA and Alpha).
const std::vector<std::string> &hostPixelComponents();
bool hostGivesDepth(const std::string &depth);
bool hostGivesComponents(const std::string &components);

bool isFloatRGBA(const std::string &depth, const std::string &components);

// A float RGBA picture converted to `depth` and `components`, with the same bounds. Throws
// HostError for a format the host does not give or a picture that is not float RGBA.
std::shared_ptr<Image> convertFromFloatRGBA(const Image &picture, const std::string &depth,
                                            const std::string &components);
// A picture of `depth` and `components` converted to float RGBA, with the same bounds.
std::shared_ptr<Image> convertToFloatRGBA(const Image &picture, const std::string &depth,
                                          const std::string &components);

}  // namespace ofxhost
