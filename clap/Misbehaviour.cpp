/*
 * Picks the misbehaviour policy. A TARNWICK_CLAP_MISBEHAVIOUR value of "terminate" or "log" wins
 * and any other value is ignored. Next, a non-empty TARNWICK_TEST forces Terminate, and otherwise
 * NDEBUG decides.
 */
#include "clap/Misbehaviour.h"

#include <cstdlib>
#include <cstring>

namespace clap {

MisbehaviourPolicy defaultMisbehaviourPolicy() {
    if (const char* chosen = std::getenv("TARNWICK_CLAP_MISBEHAVIOUR")) {
        if (std::strcmp(chosen, "terminate") == 0) return MisbehaviourPolicy::Terminate;
        if (std::strcmp(chosen, "log") == 0) return MisbehaviourPolicy::LogAndIgnore;
    }
    if (const char* test = std::getenv("TARNWICK_TEST"); test && *test) return MisbehaviourPolicy::Terminate;
#ifdef NDEBUG
    return MisbehaviourPolicy::LogAndIgnore;
#else
    return MisbehaviourPolicy::Terminate;
#endif
}

}  // namespace clap
