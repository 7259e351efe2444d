#pragma once
// What a finished match pays: the boot was taken from every seat at the start; a won match
// gives the user back twice the boot and counts in the win statistics.
class TableServices;
void ApplyMatchSettlement(TableServices& g, bool userTeamWon);
