#pragma once
// What the plug-in base does when a host (or the plug-in itself) breaks the
// CLAP rules: call order, threads or arguments.
//
// Tests and debug builds stop at once, so a slip cannot hide. A release
// build logs the slip through the host and carries on, refusing only the
// call that would be unsafe: ending the host's process over a host's mistake
// would lose the user's unsaved work.

namespace clap {

enum class MisbehaviourPolicy {
    Terminate,
    LogAndIgnore,
};

// The policy a new instance takes: the environment variable
// TARNWICK_CLAP_MISBEHAVIOUR ("terminate" or "log") when set; else Terminate
// when TARNWICK_TEST is set (every test run) or in a debug build; else
// LogAndIgnore. Read on the main thread when an instance is built.
MisbehaviourPolicy defaultMisbehaviourPolicy();

}  // namespace clap
