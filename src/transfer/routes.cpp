#include "transfer/routes.h"

#include "transfer/exchange_host.h"
#include "transfer/operations.h"

namespace tessaly {

namespace {

// A letter and direction listed here is served; any other opens and closes
// the dialog without touching the line (receiving: after error 11).
const Route kRoutes[] = {
    {kOpPartProgram, kToController, nullptr, &SendProgramAndSetupData},
    {kOpPartProgram, kFromController, nullptr, &ReceiveProgramsAndSetupData},
    {kOpJobSchedule, kToController, &ChooseJobScheduleFile, &SendJobScheduleData},
    {kOpJobSchedule, kFromController, nullptr, &ReceiveJobScheduleData},
    {kOpDirectory, kFromController, nullptr, &ReceiveAndShowDirectory},
    {kOpDeleteOne, kToController, &ConfirmSingleDeletion, &DeleteSingleProgram},
    {kOpDeleteSeveral, kToController, nullptr, &DeleteSeveralPrograms},
    {kOpMail, kToController, nullptr, &SendMailFile},
};

}  // namespace

const Route* FindRoute(int letter, int direction) {
  for (const Route& route : kRoutes) {
    if (route.letter == letter && route.direction == direction) return &route;
  }
  return nullptr;
}

}  // namespace tessaly
