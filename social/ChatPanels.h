// The Qt side of the chat: the quick-phrase window and the speech bubbles as panels over the
// table window (the bubbles shaped by their regions and drawn at their alpha), and the chat box's
// key presses, changes and focus passed to the chat's handlers. Without a table window nothing
// is drawn and the models work alone.
#pragma once

class QLineEdit;

namespace pexadu {

struct Client;

void RefreshChatPanels(Client& client);

// Routes the real chat box's key presses, changes and focus to ChatKeyPress, ChatChange,
// ChatGotFocus and ChatLostFocus, and keeps the box in step with the model after each.
void ConnectChatBox(Client& client, QLineEdit& box);

}  // namespace pexadu
