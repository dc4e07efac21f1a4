// Connects the chat to the client: the dispatcher's chat branch, the send button, the portraits
// and phrase icons, and the seams by which resets, minimising and restoring reach the bubbles
// and the quick-phrase window. ConnectChatWindow adds the real chat box once the window exists.
#pragma once

namespace pexadu {

struct Client;
class MainFormWindow;

void ConnectChat(Client& client);
void ConnectChatWindow(Client& client, MainFormWindow& window);

}  // namespace pexadu
