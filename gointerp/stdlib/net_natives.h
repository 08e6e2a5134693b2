// The natives of package net beside its sockets: lookups and the interface list.
#pragma once

#include "gointerp/bind/bind.h"

namespace gointerp::stdlib {

// lookupIPs, lookupNames, lookupService, lookupRecords.
void netLookupNatives(bind::Registry& r);

// interfaceList, interfaceAddrList.
void netInterfaceNatives(bind::Registry& r);

}  // namespace gointerp::stdlib
