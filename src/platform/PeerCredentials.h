#pragma once

#include <QtGlobal>

#include <optional>

// Who is at the other end of a local socket, so that the window answers only
// programs of its own user.
namespace PeerCredentials {

// The user id of the process that connected the local socket descriptor;
// nothing when the system does not say.
std::optional<uint> PeerUid(qintptr descriptor);
uint OwnUid();
// Only a peer whose user id is known and equals ours is answered.
bool Accepts(std::optional<uint> peerUid, uint ownUid);

} // namespace PeerCredentials
