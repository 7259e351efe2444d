#pragma once
// What a finished match pays: the boot was taken from every seat at the start; a won match
// gives the user back twice the boot and counts in the win statistics. Won or lost, the match
// is recorded in the history, in the same save as its chips.
class TableServices;
void ApplyMatchSettlement(TableServices& g, bool userTeamWon);
