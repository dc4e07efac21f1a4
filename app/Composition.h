// The composition root: every seam of the client is answered here, in one place. Each subsystem's
// Connect* runs once, in the order below; a seam that several subsystems contribute to is
// extended by each, and a second plain answer is refused (core/Seam.h).
#pragma once

namespace pexadu {

struct Client;

// Answers every seam and installs the table's handlers and the main loop. The windows are
// TableWiring's: it composes the client first.
void ComposeClient(Client& client);

}  // namespace pexadu
