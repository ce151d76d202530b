#pragma once

#include <map>
#include <set>
#include <string>

#include "definition/XMLEffectDefinition.h"
#include "effect/ParameterValue.h"

// The values that ">> Load Defaults <<" applies: every definition parameter of a supported
// type at its default. Numbers of "int" and "choice" parameters are truncated toward zero;
// vector and colour parameters take their component defaults, 0 for a component the
// definition lacks, except a missing fourth component, which is 1 (an opaque alpha).
// Other types ("pushbutton", "curve", ...) are left out.
std::map<std::string, ParameterValue> defaultParameterValues(const XMLEffectDefinition& definition);

// A preset's values plus, for every parameter the preset file does not name (`named`), its
// default: a preset saved before a parameter existed loads into the look it was saved with,
// not into whatever that parameter was set to. A parameter the file names keeps what the
// preset reader made of it (left out, and so unchanged, when its value was refused).
std::map<std::string, ParameterValue> completedWithDefaults(const std::map<std::string, ParameterValue>& values,
                                                            const std::set<std::string>& named,
                                                            const XMLEffectDefinition& definition);
