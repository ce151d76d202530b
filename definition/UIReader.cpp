// UI grouping: groups of columns and direct parameter references.
#include "definition/DefinitionDocument.h"
#include "plugin/Logger.h"

using definition_xml::attributeOr;
using definition_xml::requireAttribute;

// Builds one reference from an element's text and checks it against parameterIndex, so it only
// sees parameters read before the UI section; readSectionsBeforePipeline reads parameters first.
XMLEffectDefinition::UIParameterDef XMLEffectDefinition::readParameterReference(const pugi::xml_node& reference) const {
  UIParameterDef parameter;
  // Taken exactly as written: a name with blanks around it is a different name.
  parameter.name = reference.text().get();
  if (parameter.name.empty()) {
    throw std::runtime_error("Parameter reference cannot be empty");
  }
  if (parameterIndex.find(parameter.name) == parameterIndex.end()) {
    throw std::runtime_error("Referenced parameter does not exist: " + parameter.name);
  }
  return parameter;
}

void XMLEffectDefinition::readUI(const pugi::xml_node& uiNode) {
  Logger& log = Logger::getInstance();
  log.logMessage(LOG_INFO, "XMLEffectDefinition::parseUI called");
  for (const pugi::xml_node groupNode : uiNode.children("group")) {
    UIGroupDef group;
    group.name = requireAttribute(groupNode, "name", "group must have a name attribute");
    group.tooltip = attributeOr(groupNode, "tooltip", "");
    // An absent open attribute leaves the group open; otherwise pugixml's as_bool is true only
    // when the text starts with 1, t, T, y or Y, so open="no" closes it.
    group.open = groupNode.attribute("open").as_bool(true);

    // Columns and direct references are kept in separate lists, so their interleaving in the
    // document is not preserved.
    for (const pugi::xml_node columnNode : groupNode.children("column")) {
      UIColumnDef column;
      column.name = requireAttribute(columnNode, "name", "Column must have a name attribute");
      column.tooltip = attributeOr(columnNode, "tooltip", "");
      for (const pugi::xml_node reference : columnNode.children("parameter")) {
        column.parameters.push_back(readParameterReference(reference));
      }
      group.columns.push_back(column);
    }
    for (const pugi::xml_node reference : groupNode.children("parameter")) {
      group.parameters.push_back(readParameterReference(reference));
    }
    // A column with no parameter references still counts, so a group holding one empty column
    // passes.
    if (group.columns.empty() && group.parameters.empty()) {
      throw std::runtime_error("group must contain either columns or direct parameter references");
    }
    // Only a fully checked group is appended; a throw leaves earlier groups in uiGroups.
    uiGroups.push_back(group);
  }
  log.logMessage(LOG_INFO, "XMLEffectDefinition::parseUI completed, parsed %d groups",
                 static_cast<int>(uiGroups.size()));
}
