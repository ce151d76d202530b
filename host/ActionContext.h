#pragma once
// The actions in progress on each thread, so that suite calls can tell which action a plug-in
// makes them from. PluginHandle::callAction opens a scope around every action it sends; the
// multi-thread suite hands the spawning thread's actions to the threads it runs, since work a
// plug-in spreads over them belongs to the action that spread it.

#include <string>
#include <vector>

namespace ofxhost {

struct ActionInProgress {
  std::string action;
  const void *handle = nullptr;  // the handle the action was sent to (null for plug-in-level actions)
};

// Marks an action as in progress on the calling thread for the scope's lifetime.
class ActionScope {
 public:
  ActionScope(const char *action, const void *handle);
  ~ActionScope();
  ActionScope(const ActionScope &) = delete;
  ActionScope &operator=(const ActionScope &) = delete;
};

// The actions in progress on the calling thread, outermost first.
std::vector<ActionInProgress> actionsInProgress();

// Makes the calling thread (a worker) act within `actions` for the scope's lifetime.
class InheritedActions {
 public:
  explicit InheritedActions(std::vector<ActionInProgress> actions);
  ~InheritedActions();
  InheritedActions(const InheritedActions &) = delete;
  InheritedActions &operator=(const InheritedActions &) = delete;

 private:
  std::vector<ActionInProgress> saved_;
};

// The standard lets a plug-in write parameters only from instance-changed and interact
// actions; the render, identity and region actions (run on render threads, often several at
// once) must only read them. True for those actions.
bool actionForbidsParameterWrites(const std::string &action);

// The innermost action in progress on the calling thread, sent to `handle`, that forbids
// parameter writes; empty when there is none.
std::string writeForbiddingActionOn(const void *handle);

}  // namespace ofxhost
