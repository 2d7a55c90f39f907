/*
 * Two flags for each thread carry the state. A scope saves both when it opens and restores or
 * merges them when it closes, so scopes on one thread must end in reverse order of opening.
 */
#include "Network/SendOnce.h"

namespace {

thread_local bool t_sendOnce = false;
thread_local bool t_outcomeUnknown = false;

}  // namespace

CSendOnceScope::CSendOnceScope() : m_outer(t_sendOnce), m_outerUnknown(t_outcomeUnknown) {
    t_sendOnce = true;
    t_outcomeUnknown = false;
}

CSendOnceScope::~CSendOnceScope() {
    t_sendOnce = m_outer;
    // An outer scope covers what its inner scopes sent.
    t_outcomeUnknown = m_outerUnknown || (m_outer && t_outcomeUnknown);
}

bool CSendOnceScope::IsActive() { return t_sendOnce; }

void CSendOnceScope::NoteOutcomeUnknown() {
    if (t_sendOnce)
        t_outcomeUnknown = true;
}

bool CSendOnceScope::OutcomeUnknown() const { return t_outcomeUnknown; }
