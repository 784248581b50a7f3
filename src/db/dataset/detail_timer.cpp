/*
 * Holds the process-wide timer factory in an atomic pointer, null until SetDetailTimerFactory
 * installs one.
 */
#include "db/dataset/detail_timer.h"

#include <atomic>

namespace nota {
namespace {

std::atomic<IDetailTimerFactory*> g_factory{nullptr};

}  // namespace

IDetailTimerFactory* DetailTimerFactory() { return g_factory.load(); }

void SetDetailTimerFactory(IDetailTimerFactory* factory) { g_factory.store(factory); }

}  // namespace nota
