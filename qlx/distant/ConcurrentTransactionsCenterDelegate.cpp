/*
 * Gives the notifications empty bodies, so an owner overrides only those it wants; supplying a
 * transaction for a peer's request stays pure virtual and has to be implemented.
 */
#include "qlx/distant/ConcurrentTransactionsCenterDelegate.h"

ConcurrentTransactionsCenterDelegate::~ConcurrentTransactionsCenterDelegate() = default;

void ConcurrentTransactionsCenterDelegate::transactionDidStart(DistantObjectTransaction*) {}

void ConcurrentTransactionsCenterDelegate::transactionDidEnd(DistantObjectTransaction*) {}

void ConcurrentTransactionsCenterDelegate::transactionDidFail(DistantObjectTransaction*, BaseString*) {}

void ConcurrentTransactionsCenterDelegate::centerDidClose(DistantObjectsCenter*) {}
