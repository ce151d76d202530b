// The root element's metadata.
#include "definition/DefinitionDocument.h"

using definition_xml::attributeOr;
using definition_xml::requireAttribute;

// Name and category are mandatory and throw when absent or empty. Every other field falls back to
// a default, so a root carrying only those two attributes reads cleanly.
void XMLEffectDefinition::readEffectAttributes(const pugi::xml_node& effect) {
  name = requireAttribute(effect, "name", "Effect must have a name attribute");
  category = requireAttribute(effect, "category", "Effect must have a category attribute");
  version = attributeOr(effect, "version", "");
  author = attributeOr(effect, "author", "");
  copyright = attributeOr(effect, "copyright", "");
  debugLevel = attributeOr(effect, "debug_level", "none");
  timelineSupport = effect.attribute("supports_timeline").as_bool(false);
  matteSupport = effect.attribute("supports_matte").as_bool(false);
  // A missing description element yields an empty string rather than a failure.
  description = effect.child("description").text().get();
}
