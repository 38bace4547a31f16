// Engine API steps that bracket everything else: engine start and stop,
// page open and close, document close. Each step asks the API guard first
// and answers its kErrState unchanged.
#pragma once

#include "core/prop_tables.h"
#include "tvk/defines.h"

namespace tvk {

// Starts the engine with count init-parameter requests. 0, kErrState when the
// engine is already ready or fatal, or the first failing start step's code
// (the engine is then left fully stopped, so a later start can succeed).
EngineCode EngineInit(int count, const PropRecord* records);
// Stops the engine and releases everything it holds, whatever state it is
// in; answers the guard's result (kErrState when it was not ready).
EngineCode EngineQuit();
// API step (kGuardPageOpen): begins the document's output and opens a
// page with working resolution 0. 0, the guard's refusal or the document
// start's code.
EngineCode PageOpen();
// API step (kGuardPageClose): drops the page's regions, model, output and
// acquisition and trims idle pools; loaded language data and its code page
// stay. 0 or the guard's refusal.
EngineCode PageClose();
// API step (kGuardDocumentClose): frees the document's page preparation
// data, block objects, acquisition, model and output. 0 or the guard's
// refusal.
EngineCode DocumentClose();

// Engine start of the recognition modules: fragment pools, the adaptive
// dictionary, ModulesInitChain, word alignment and the held lists. 0.
int EngineModulesInit();
// The recognition pools and word pipeline (recog_services.h) in order: 0,
// or the first failing step's code.
int ModulesInitChain();

}  // namespace tvk
