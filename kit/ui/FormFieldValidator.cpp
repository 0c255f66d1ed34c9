/*
 * Keeps the registered validator in one atomic pointer, null until set, so threads can read it
 * while another replaces it.
 */
#include "kit/ui/FormFieldValidator.h"

#include <atomic>

namespace {

std::atomic<const FormFieldValidator*> registered{nullptr};

}  // namespace

const FormFieldValidator* FormFieldValidator::shared() { return registered.load(); }

void FormFieldValidator::setShared(const FormFieldValidator* validator) { registered.store(validator); }
