/*
 * Translates between the library's enumerations and the string constants of the OpenFX C API. Each
 * kind of value has a table pairing an enumerator with a string. Two templates scan a table in
 * order: one finds an enumerator and returns its string, the other finds a string and returns its
 * enumerator. Each mapping function supplies the fallback used when nothing matches. A scan stops
 * at the first matching row, so row order would decide any duplicate.
 */
#include "openfx/support/Enums.h"

#include "openfx/include/ofxCore.h"
#include "openfx/include/ofxImageEffect.h"
#include "openfx/include/ofxParam.h"
#include "openfx/include/ofxParametricParam.h"

#include <cstddef>

namespace OFX {
namespace {

// One row of a mapping table; text points at a string constant from the C API headers.
template <typename E>
struct Entry {
  E value;
  const char* text;
};

// eContextNone has no row. Mapping it to text falls back to an empty string, and an unknown
// context string maps back to eContextNone.
const Entry<ContextEnum> kContexts[] = {
    {eContextGenerator, kOfxImageEffectContextGenerator},   {eContextFilter, kOfxImageEffectContextFilter},
    {eContextTransition, kOfxImageEffectContextTransition}, {eContextPaint, kOfxImageEffectContextPaint},
    {eContextGeneral, kOfxImageEffectContextGeneral},       {eContextRetimer, kOfxImageEffectContextRetimer},
};

// eBitDepthUByte pairs with kOfxBitDepthByte and eBitDepthUShort with kOfxBitDepthShort; the C
// names carry no U.
const Entry<BitDepthEnum> kDepths[] = {
    {eBitDepthNone, kOfxBitDepthNone}, {eBitDepthUByte, kOfxBitDepthByte},  {eBitDepthUShort, kOfxBitDepthShort},
    {eBitDepthHalf, kOfxBitDepthHalf}, {eBitDepthFloat, kOfxBitDepthFloat},
};

// ePixelComponentCustom has no row. Unmatched non-empty text maps to it, and mapping it back to
// text yields kOfxImageComponentNone.
const Entry<PixelComponentEnum> kComponents[] = {
    {ePixelComponentNone, kOfxImageComponentNone},
    {ePixelComponentRGBA, kOfxImageComponentRGBA},
    {ePixelComponentRGB, kOfxImageComponentRGB},
    {ePixelComponentAlpha, kOfxImageComponentAlpha},
};

const Entry<FieldEnum> kFields[] = {
    {eFieldNone, kOfxImageFieldNone},   {eFieldBoth, kOfxImageFieldBoth},     {eFieldLower, kOfxImageFieldLower},
    {eFieldUpper, kOfxImageFieldUpper}, {eFieldSingle, kOfxImageFieldSingle}, {eFieldDoubled, kOfxImageFieldDoubled},
};

// Used only from string to enum; an unknown reason string becomes eChangeUserEdit.
const Entry<InstanceChangeReason> kReasons[] = {
    {eChangeUserEdit, kOfxChangeUserEdited},
    {eChangePluginEdit, kOfxChangePluginEdited},
    {eChangeTime, kOfxChangeTime},
};

const Entry<RenderSafetyEnum> kSafeties[] = {
    {eRenderUnsafe, kOfxImageEffectRenderUnsafe},
    {eRenderInstanceSafe, kOfxImageEffectRenderInstanceSafe},
    {eRenderFullySafe, kOfxImageEffectRenderFullySafe},
};

const Entry<DoubleTypeEnum> kDoubleTypes[] = {
    {eDoubleTypePlain, kOfxParamDoubleTypePlain},
    {eDoubleTypeAngle, kOfxParamDoubleTypeAngle},
    {eDoubleTypeScale, kOfxParamDoubleTypeScale},
    {eDoubleTypeTime, kOfxParamDoubleTypeTime},
    {eDoubleTypeAbsoluteTime, kOfxParamDoubleTypeAbsoluteTime},
    {eDoubleTypeX, kOfxParamDoubleTypeX},
    {eDoubleTypeXAbsolute, kOfxParamDoubleTypeXAbsolute},
    {eDoubleTypeY, kOfxParamDoubleTypeY},
    {eDoubleTypeYAbsolute, kOfxParamDoubleTypeYAbsolute},
    {eDoubleTypeXY, kOfxParamDoubleTypeXY},
    {eDoubleTypeXYAbsolute, kOfxParamDoubleTypeXYAbsolute},
};

const Entry<StringTypeEnum> kStringTypes[] = {
    {eStringTypeSingleLine, kOfxParamStringIsSingleLine}, {eStringTypeMultiLine, kOfxParamStringIsMultiLine},
    {eStringTypeFilePath, kOfxParamStringIsFilePath},     {eStringTypeDirectoryPath, kOfxParamStringIsDirectoryPath},
    {eStringTypeLabel, kOfxParamStringIsLabel},           {eStringTypeRichTextFormat, kOfxParamStringIsRichTextFormat},
};

// eDummyParam has no row; it is what an unknown type string becomes in mapParamTypeStringToEnum.
const Entry<ParamTypeEnum> kParamTypes[] = {
    {eStringParam, kOfxParamTypeString},
    {eIntParam, kOfxParamTypeInteger},
    {eInt2DParam, kOfxParamTypeInteger2D},
    {eInt3DParam, kOfxParamTypeInteger3D},
    {eDoubleParam, kOfxParamTypeDouble},
    {eDouble2DParam, kOfxParamTypeDouble2D},
    {eDouble3DParam, kOfxParamTypeDouble3D},
    {eRGBParam, kOfxParamTypeRGB},
    {eRGBAParam, kOfxParamTypeRGBA},
    {eBooleanParam, kOfxParamTypeBoolean},
    {eChoiceParam, kOfxParamTypeChoice},
    {eCustomParam, kOfxParamTypeCustom},
    {eGroupParam, kOfxParamTypeGroup},
    {ePageParam, kOfxParamTypePage},
    {ePushButtonParam, kOfxParamTypePushButton},
    {eParametricParam, kOfxParamTypeParametric},
};

// The array-reference parameter carries N, so the range-for walks exactly the table's rows. The
// tables here have at most sixteen rows.
template <typename E, std::size_t N>
const char* toText(const Entry<E> (&table)[N], E value, const char* fallback) {
  for (const auto& entry : table) {
    if (entry.value == value) return entry.text;
  }
  return fallback;
}

// Compares as std::string against each C string, so only an exact, case-sensitive match counts.
template <typename E, std::size_t N>
E toValue(const Entry<E> (&table)[N], const std::string& text, E fallback) {
  for (const auto& entry : table) {
    if (text == entry.text) return entry.value;
  }
  return fallback;
}

}  // namespace

const char* mapContextEnumToString(ContextEnum context) { return toText(kContexts, context, ""); }
ContextEnum mapContextStringToEnum(const std::string& text) { return toValue(kContexts, text, eContextNone); }

const char* mapBitDepthEnumToString(BitDepthEnum depth) { return toText(kDepths, depth, kOfxBitDepthNone); }
BitDepthEnum mapBitDepthStringToEnum(const std::string& text) { return toValue(kDepths, text, eBitDepthNone); }

const char* mapPixelComponentEnumToString(PixelComponentEnum components) {
  return toText(kComponents, components, kOfxImageComponentNone);
}
PixelComponentEnum mapPixelComponentStringToEnum(const std::string& text) {
  // An empty string means no components. It is checked before the table lookup, whose fallback for
  // unmatched text is ePixelComponentCustom.
  if (text.empty()) return ePixelComponentNone;
  return toValue(kComponents, text, ePixelComponentCustom);
}

FieldEnum mapFieldStringToEnum(const std::string& text) { return toValue(kFields, text, eFieldNone); }

InstanceChangeReason mapChangeReasonStringToEnum(const std::string& text) {
  return toValue(kReasons, text, eChangeUserEdit);
}

const char* mapRenderSafetyEnumToString(RenderSafetyEnum safety) {
  // An enumerator without a row is written as instance-safe, not unsafe.
  return toText(kSafeties, safety, kOfxImageEffectRenderInstanceSafe);
}

const char* mapDoubleTypeEnumToString(DoubleTypeEnum type) {
  return toText(kDoubleTypes, type, kOfxParamDoubleTypePlain);
}

const char* mapCoordinateSystemEnumToString(CoordinateSystemEnum system) {
  // Anything other than eCoordinatesNormalised, including a value outside the enum, gives
  // canonical.
  return system == eCoordinatesNormalised ? kOfxParamCoordinatesNormalised : kOfxParamCoordinatesCanonical;
}

const char* mapStringTypeEnumToString(StringTypeEnum type) {
  return toText(kStringTypes, type, kOfxParamStringIsSingleLine);
}

// Unlike the other text fallbacks, an unknown type yields an empty string rather than a real type
// name.
const char* mapParamTypeEnumToString(ParamTypeEnum type) { return toText(kParamTypes, type, ""); }
ParamTypeEnum mapParamTypeStringToEnum(const std::string& text) { return toValue(kParamTypes, text, eDummyParam); }

}  // namespace OFX
