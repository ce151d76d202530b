/*
 * Keeps a stack of actions in progress for each thread. ActionScope pushes on construction and
 * pops on destruction, so scopes must nest. InheritedActions swaps in another thread's stack and
 * restores its own afterwards. writeForbiddingActionOn searches the stack from the innermost
 * entry.
 */
#include "host/ActionContext.h"

#include <utility>

#include "ofxImageEffect.h"

namespace ofxhost {
namespace {

thread_local std::vector<ActionInProgress> t_actions;

}  // namespace

ActionScope::ActionScope(const char *action, const void *handle) {
  t_actions.push_back({action ? action : "", handle});
}

ActionScope::~ActionScope() { t_actions.pop_back(); }

std::vector<ActionInProgress> actionsInProgress() { return t_actions; }

// Moves the worker's own stack aside rather than copying it, so the destructor puts back exactly
// what was there.
InheritedActions::InheritedActions(std::vector<ActionInProgress> actions) : saved_(std::move(t_actions)) {
  t_actions = std::move(actions);
}

InheritedActions::~InheritedActions() { t_actions = std::move(saved_); }

bool actionForbidsParameterWrites(const std::string &action) {
  for (const char *forbidding :
       {kOfxImageEffectActionRender, kOfxImageEffectActionBeginSequenceRender, kOfxImageEffectActionEndSequenceRender,
        kOfxImageEffectActionIsIdentity, kOfxImageEffectActionGetRegionOfDefinition,
        kOfxImageEffectActionGetRegionsOfInterest, kOfxImageEffectActionGetFramesNeeded}) {
    if (action == forbidding) return true;
  }
  return false;
}

std::string writeForbiddingActionOn(const void *handle) {
  // Walks from the back, the innermost action, so a nested action shadows an outer one on the same
  // handle.
  for (auto it = t_actions.rbegin(); it != t_actions.rend(); ++it) {
    if (it->handle == handle && actionForbidsParameterWrites(it->action)) return it->action;
  }
  return "";
}

}  // namespace ofxhost
