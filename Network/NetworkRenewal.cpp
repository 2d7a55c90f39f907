/*
 * Counts nested renewal scopes per thread, so only the outermost exit clears it.
 */
#include "Network/NetworkRenewal.h"

namespace {

thread_local int t_renewals = 0;

}  // namespace

CSessionRenewalScope::CSessionRenewalScope() { ++t_renewals; }
CSessionRenewalScope::~CSessionRenewalScope() { --t_renewals; }

bool IsSessionRenewalRunning() { return t_renewals > 0; }
