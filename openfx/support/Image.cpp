/*
 * Wraps an image the host hands out as a property set. Depth, components, aspect ratio, scale,
 * bounds, region of definition, row stride, field and identifier are read once at construction, so
 * the accessors need no host calls. Image adds the pixel pointer and releases the image back to
 * the host in its destructor. getPixelAddress combines bounds, row bytes and pixel size to locate
 * one pixel.
 */
#include "openfx/support/Image.h"

#include "openfx/support/Suites.h"

#include "openfx/include/ofxImageEffect.h"

#include <cstddef>

namespace OFX {
namespace {

// Elements are read in the order x1, y1, x2, y2.
OfxRectI readRect(const PropertySet& props, const char* property) {
  OfxRectI rect{0, 0, 0, 0};
  rect.x1 = props.propGetInt(property, 0, false);
  rect.y1 = props.propGetInt(property, 1, false);
  rect.x2 = props.propGetInt(property, 2, false);
  rect.y2 = props.propGetInt(property, 3, false);
  return rect;
}

// Bytes per component. Depths not listed give 0, which makes getPixelBytes 0 as well.
int depthBytes(BitDepthEnum depth) {
  switch (depth) {
    case eBitDepthUByte:
      return 1;
    case eBitDepthUShort:
    case eBitDepthHalf:
      return 2;
    case eBitDepthFloat:
      return 4;
    default:
      return 0;
  }
}

}  // namespace

ImageBase::ImageBase(OfxPropertySetHandle props)
    : props_(props),
      pixelDepth_(mapBitDepthStringToEnum(props_.propGetString(kOfxImageEffectPropPixelDepth))),
      pixelComponents_(mapPixelComponentStringToEnum(props_.propGetString(kOfxImageEffectPropComponents))),
      pixelAspectRatio_(props_.propGetDouble(kOfxImagePropPixelAspectRatio, 0, false)),
      renderScale_{props_.propGetDouble(kOfxImageEffectPropRenderScale, 0, false),
                   props_.propGetDouble(kOfxImageEffectPropRenderScale, 1, false)},
      bounds_(readRect(props_, kOfxImagePropBounds)),
      regionOfDefinition_(readRect(props_, kOfxImagePropRegionOfDefinition)),
      rowBytes_(props_.propGetInt(kOfxImagePropRowBytes)),
      field_(mapFieldStringToEnum(props_.propGetString(kOfxImagePropField, 0, false))),
      uniqueIdentifier_(props_.propGetString(kOfxImagePropUniqueIdentifier, 0, false)) {
  // A host that leaves these out means the neutral values; values it gives are kept as they
  // are, so that an effect can refuse a scale or ratio that is no positive number.
  if (props_.propGetDimension(kOfxImagePropPixelAspectRatio, false) < 1) pixelAspectRatio_ = 1.0;
  // Too few elements counts as absent. A one-element render scale is replaced whole by 1, 1 rather
  // than keeping its first value.
  if (props_.propGetDimension(kOfxImageEffectPropRenderScale, false) < 2) renderScale_ = OfxPointD{1.0, 1.0};
}

int ImageBase::getPixelComponentCount() const {
  switch (pixelComponents_) {
    case ePixelComponentRGBA:
      return 4;
    case ePixelComponentRGB:
      return 3;
    case ePixelComponentAlpha:
      return 1;
    default:
      return 0;
  }
}

// For example, RGBA float is 4 × 4 = 16 bytes, RGB ubyte 3 × 1 = 3. None or custom components give
// 0.
int ImageBase::getPixelBytes() const { return getPixelComponentCount() * depthBytes(pixelDepth_); }

Image::Image(OfxPropertySetHandle props) : ImageBase(props), pixelData_(props_.propGetPointer(kOfxImagePropData)) {}

Image::~Image() {
  // Releases only when the effect suite is loaded and the handle is still set.
  if (Private::gEffectSuite != nullptr && props_.isValid())
    Private::gEffectSuite->clipReleaseImage(props_.propSetHandle());
}

void* Image::getPixelAddress(int x, int y) const {
  const OfxRectI& bounds = getBounds();
  // x2 and y2 are exclusive: bounds with x1 0 and x2 1920 accept x from 0 to 1919. A missing data
  // pointer also yields null.
  if (pixelData_ == nullptr || x < bounds.x1 || x >= bounds.x2 || y < bounds.y1 || y >= bounds.y2) return nullptr;
  // Rows are stepped by getRowBytes, not width times pixel size, since the host's stride can
  // differ from that product. The ptrdiff_t casts keep the products out of int range. For example,
  // bounds from (10, 20), row bytes 7680 and RGBA float: pixel (12, 21) lies at 1 × 7680 + 2 × 16
  // = 7712 bytes.
  const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(y - bounds.y1) * getRowBytes() +
                                static_cast<std::ptrdiff_t>(x - bounds.x1) * getPixelBytes();
  return static_cast<char*>(pixelData_) + offset;
}

}  // namespace OFX
