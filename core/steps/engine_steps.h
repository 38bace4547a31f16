// Engine API steps that bracket everything else: engine start and stop,
// page open and close, document close. Each step asks the API guard first
// and answers its -120 unchanged.
#pragma once

#include "core/prop_tables.h"

namespace tvk {

// Starts the engine with count init-parameter requests. 0, -120 when the
// engine is already ready or fatal, or the first failing start step's code
// (the engine is then left fully stopped, so a later start can succeed).
int EngineInit(int count, const PropRecord* records);
// Stops the engine and releases everything it holds, whatever state it is
// in; answers the guard's result (-120 when it was not ready).
int EngineQuit();
int PageOpen();
int PageClose();
int DocumentClose();

int EngineModulesInit();
int ModulesInitChain();

}  // namespace tvk
