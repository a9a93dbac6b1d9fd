// Blocking TCP sockets over IPv4 and the network-readiness clock.
#pragma once

// Seconds a send or receive may wait before it fails, so a silent server cannot freeze the game.
const int NET_TIMEOUT_SECONDS = 5;

int netConnect(const char* host, int port);  // socket, or -1 no socket, -2 unknown host, -3 refused
int netSend(int socket, const void* data, int length);  // 0 when at least one byte went out, else -1
int netRecv(int socket, void* buffer, int length);      // bytes received, -1 on close or error
// Sends all length bytes, repeating the send while the socket takes only part; 0, or -1.
int netSendAll(int socket, const void* data, int length);
void netClose(int socket);

extern int netStartTime;
void initNetwork();
int netStatus();  // 1 from three seconds after initNetwork
