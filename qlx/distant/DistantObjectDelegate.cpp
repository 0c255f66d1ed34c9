/*
 * Supplies the defaults, so that an owner overrides only the events it needs: acceptConnection
 * lets the client in, and the others do nothing, keeping neither the centre nor the transaction
 * they are given.
 */
#include "qlx/distant/DistantObjectDelegate.h"

void DistantObjectDelegate::didReceiveObject(BaseObject*, DistantObjectsCenter*) {}

bool DistantObjectDelegate::acceptConnection(DistantObjectsCenter*)
{
    return true;
}

void DistantObjectDelegate::didConnect(DistantObjectsCenter*) {}

void DistantObjectDelegate::transactionDidStart(DistantObjectTransaction*) {}

void DistantObjectDelegate::transactionDidEnd(DistantObjectTransaction*) {}

void DistantObjectDelegate::transactionDidFail(DistantObjectTransaction*, BaseString*) {}

void DistantObjectDelegate::centerDidClose(DistantObjectsCenter*) {}

void DistantObjectDelegate::replyToCommand(BaseObject*, BaseString*, int32_t, DistantObjectsCenter*) {}
