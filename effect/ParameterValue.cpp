/*
 * Implements ParameterValue: each constructor sets the kind tag and stores its payload in the
 * scalar union, the text or the four components, and every accessor switches on the kind to
 * convert that payload to the type asked for. Text is parsed leniently by the helpers in the
 * anonymous namespace, which fall back to 0, 0.0 or a fixed rule instead of failing, and doubles
 * are printed with "%f". Copying goes through copyFrom, which moves only the payload of the
 * source's kind.
 */
#include "effect/ParameterValue.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// "%f" of any double; large magnitudes need more than a fixed buffer.
std::string formatFixed(double value) {
  // A null buffer of size 0 makes snprintf return the character count without writing anything;
  // e.g. 1.5 gives 8, for "1.500000".
  const int length = std::snprintf(nullptr, 0, "%f", value);
  if (length <= 0) {
    return std::string();
  }
  // One extra byte holds the terminator that snprintf writes; the resize then drops it, leaving
  // exactly `length` characters.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::snprintf(&text[0], text.size(), "%f", value);
  text.resize(static_cast<size_t>(length));
  return text;
}

// Leading white space skipped, longest valid prefix used, 0.0 when nothing parses or the
// number is out of range (as the standard string-to-double conversion would report).
double parseDouble(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  // strtod sets errno only on error, so it is cleared first; a stale ERANGE would otherwise reject
  // a valid number.
  errno = 0;
  const double value = std::strtod(begin, &end);
  // E.g. "  2.5abc" gives 2.5, "abc" leaves end at begin and gives 0.0, and "1e999" sets ERANGE
  // and gives 0.0.
  if (end == begin || errno == ERANGE) {
    return 0.0;
  }
  return value;
}

int parseInt(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(begin, &end, 10);
  // Base 10 with trailing text ignored: "42px" gives 42 and "7.9" gives 7. The int range check
  // matters where long is wider than int: "3000000000" then gives 0 rather than a wrapped value.
  if (end == begin || errno == ERANGE || value < INT_MIN || value > INT_MAX) {
    return 0;
  }
  return static_cast<int>(value);
}

// Truncation toward zero. A double outside int range (or NaN) has no int value, and the
// plain conversion would be undefined behaviour: saturate instead, NaN giving 0.
int truncateToInt(double value) {
  if (std::isnan(value)) {
    return 0;
  }
  // E.g. 2.9 gives 2, -2.9 gives -2, and 1e10 gives INT_MAX.
  if (value >= static_cast<double>(INT_MAX)) {
    return INT_MAX;
  }
  if (value <= static_cast<double>(INT_MIN)) {
    return INT_MIN;
  }
  return static_cast<int>(value);
}

// Only these exact spellings are recognised; any other non-empty text counts as true, so "no" and
// "off" give true, while the empty string gives false.
bool parseBool(const std::string& text) {
  if (text == "true" || text == "True" || text == "TRUE" || text == "1") {
    return true;
  }
  if (text == "false" || text == "False" || text == "FALSE" || text == "0") {
    return false;
  }
  return !text.empty();
}

}  // namespace

ParameterValue::ParameterValue() : m_kind(KIND_DOUBLE) { m_scalar.d = 0.0; }

ParameterValue::ParameterValue(double value) : m_kind(KIND_DOUBLE) { m_scalar.d = value; }

ParameterValue::ParameterValue(int value) : m_kind(KIND_INT) {
  // Zeroing the whole union as a double first leaves its bytes beyond the int (or, below, the
  // bool) defined.
  m_scalar.d = 0.0;
  m_scalar.i = value;
}

ParameterValue::ParameterValue(bool value) : m_kind(KIND_BOOL) {
  m_scalar.d = 0.0;
  m_scalar.b = value;
}

ParameterValue::ParameterValue(const std::string& value) : m_kind(KIND_STRING), m_text(value) { m_scalar.d = 0.0; }

// A null pointer becomes empty text.
ParameterValue::ParameterValue(const char* value) : m_kind(KIND_STRING), m_text(value ? value : "") {
  m_scalar.d = 0.0;
}

ParameterValue::ParameterValue(double x, double y) : m_kind(KIND_VEC2), m_x(x), m_y(y) { m_scalar.d = 0.0; }

ParameterValue::ParameterValue(double x, double y, double z) : m_kind(KIND_VEC3), m_x(x), m_y(y), m_z(z) {
  m_scalar.d = 0.0;
}

ParameterValue::ParameterValue(double x, double y, double z, double w)
    : m_kind(KIND_VEC4), m_x(x), m_y(y), m_z(z), m_w(w) {
  m_scalar.d = 0.0;
}

// Starts as a zero double so that the union is defined, then takes the other value's kind and
// payload.
ParameterValue::ParameterValue(const ParameterValue& other) : m_kind(KIND_DOUBLE) {
  m_scalar.d = 0.0;
  copyFrom(other);
}

ParameterValue& ParameterValue::operator=(const ParameterValue& other) {
  if (this != &other) {
    copyFrom(other);
  }
  return *this;
}

void ParameterValue::copyFrom(const ParameterValue& other) {
  m_kind = other.m_kind;
  switch (m_kind) {
    case KIND_DOUBLE:
      m_scalar.d = other.m_scalar.d;
      break;
    case KIND_INT:
      m_scalar.i = other.m_scalar.i;
      break;
    case KIND_BOOL:
      m_scalar.b = other.m_scalar.b;
      break;
    case KIND_STRING:
      m_text = other.m_text;
      break;
    case KIND_VEC2:
    case KIND_VEC3:
    case KIND_VEC4:
      // All four components are copied for every vector kind, so a vec2 also carries z and w
      // along.
      m_x = other.m_x;
      m_y = other.m_y;
      m_z = other.m_z;
      m_w = other.m_w;
      break;
    default:
      break;
  }
}

std::string ParameterValue::getType() const {
  switch (m_kind) {
    case KIND_DOUBLE:
      return "double";
    case KIND_INT:
      return "int";
    case KIND_BOOL:
      return "bool";
    case KIND_STRING:
      return "string";
    case KIND_VEC2:
      return "vec2";
    case KIND_VEC3:
      return "vec3";
    case KIND_VEC4:
      return "vec4";
    default:
      return "unknown";
  }
}

// Vector kinds have no scalar value and give 0.0, as does an unknown kind.
double ParameterValue::asDouble() const {
  switch (m_kind) {
    case KIND_DOUBLE:
      return m_scalar.d;
    case KIND_INT:
      return static_cast<double>(m_scalar.i);
    case KIND_BOOL:
      return m_scalar.b ? 1.0 : 0.0;
    case KIND_STRING:
      return parseDouble(m_text);
    default:
      return 0.0;
  }
}

float ParameterValue::asFloat() const { return static_cast<float>(asDouble()); }

int ParameterValue::asInt() const {
  switch (m_kind) {
    case KIND_DOUBLE:
      return truncateToInt(m_scalar.d);
    case KIND_INT:
      return m_scalar.i;
    case KIND_BOOL:
      return m_scalar.b ? 1 : 0;
    case KIND_STRING:
      return parseInt(m_text);
    default:
      return 0;
  }
}

bool ParameterValue::asBool() const {
  switch (m_kind) {
    case KIND_DOUBLE:
      return m_scalar.d != 0.0;
    case KIND_INT:
      return m_scalar.i != 0;
    case KIND_BOOL:
      return m_scalar.b;
    case KIND_STRING:
      return parseBool(m_text);
    default:
      return false;
  }
}

std::string ParameterValue::asString() const {
  switch (m_kind) {
    case KIND_DOUBLE:
      // Six decimals from "%f": 0.1 gives "0.100000", and a vec2 of (1, 2) gives "(1.000000,
      // 2.000000)".
      return formatFixed(m_scalar.d);
    case KIND_INT:
      return std::to_string(m_scalar.i);
    case KIND_BOOL:
      return m_scalar.b ? "true" : "false";
    case KIND_STRING:
      return m_text;
    case KIND_VEC2:
      return "(" + formatFixed(m_x) + ", " + formatFixed(m_y) + ")";
    case KIND_VEC3:
      return "(" + formatFixed(m_x) + ", " + formatFixed(m_y) + ", " + formatFixed(m_z) + ")";
    case KIND_VEC4:
      return "(" + formatFixed(m_x) + ", " + formatFixed(m_y) + ", " + formatFixed(m_z) + ", " + formatFixed(m_w) + ")";
    default:
      return std::string();
  }
}

// A value constructed from a scalar gives 0, 0 here, while one assigned from a scalar keeps the
// components it held before.
void ParameterValue::asVec2(float& x, float& y) const {
  x = static_cast<float>(m_x);
  y = static_cast<float>(m_y);
}

void ParameterValue::asVec3(float& x, float& y, float& z) const {
  asVec2(x, y);
  z = static_cast<float>(m_z);
}

void ParameterValue::asVec4(float& x, float& y, float& z, float& w) const {
  asVec3(x, y, z);
  w = static_cast<float>(m_w);
}
