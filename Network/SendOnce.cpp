#include "Network/SendOnce.h"

namespace {

thread_local bool t_sendOnce = false;

}  // namespace

CSendOnceScope::CSendOnceScope() : m_outer(t_sendOnce) { t_sendOnce = true; }

CSendOnceScope::~CSendOnceScope() { t_sendOnce = m_outer; }

bool CSendOnceScope::IsActive() { return t_sendOnce; }
