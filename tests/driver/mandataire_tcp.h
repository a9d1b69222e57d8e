// A TCP proxy of the tests' own, on loopback only, in front of a server: it forwards both ways
// until told to stall the connections open at that moment, whose sockets it then holds open
// without forwarding anything more (a network that stops carrying them: neither side hears of
// the other again); connections opened later are forwarded, or held as well when the whole
// network stalls, or carried until the client sends a given statement and then held (a server, or
// a proxy in front of a stopped one, that lets the client in and then keeps silent). It can be
// pointed at another server (an address that moves: the connections
// open are cut, later ones reach the new server), or refuse every connection for a while (a server
// stopped and started again: its port answers none). It stops by itself after its time, and when
// destroyed, closing every socket.
#ifndef REMUVAX_TESTS_DRIVER_MANDATAIRE_TCP_H_
#define REMUVAX_TESTS_DRIVER_MANDATAIRE_TCP_H_

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace remuvax::testing {

class MandataireTcp {
 public:
  // In front of `port` of 127.0.0.1; listens on a free port of 127.0.0.1 (Port()).
  explicit MandataireTcp(int port, std::chrono::seconds duree = std::chrono::seconds(180))
      : port_serveur_(port), limite_(std::chrono::steady_clock::now() + duree) {
    ecoute_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in adresse = Loopback(0);
    // Its connections take the port again once it listens anew after Refuse: they must allow it.
    const int oui = 1;
    if (ecoute_ < 0 || setsockopt(ecoute_, SOL_SOCKET, SO_REUSEADDR, &oui, sizeof oui) != 0 ||
        bind(ecoute_, Sockaddr(adresse), sizeof adresse) != 0 || listen(ecoute_, 16) != 0) {
      return;
    }
    socklen_t longueur = sizeof adresse;
    getsockname(ecoute_, Sockaddr(adresse), &longueur);
    port_ = ntohs(adresse.sin_port);
    accepteur_ = std::thread([this] { Accepte(); });
  }

  ~MandataireTcp() {
    fin_ = true;
    if (accepteur_.joinable()) accepteur_.join();
    for (std::thread& t : relais_) t.join();
    if (ecoute_ >= 0) close(ecoute_);
  }

  MandataireTcp(const MandataireTcp&) = delete;
  MandataireTcp& operator=(const MandataireTcp&) = delete;

  // 0 when the proxy could not listen.
  int Port() const { return port_; }

  // Every connection open now stops being carried, for good; with `nouvelles`, every one opened
  // later too (accepted, then held without a word).
  void Gele(bool nouvelles = false) {
    std::lock_guard<std::mutex> garde(mutex_);
    for (const auto& etat : connexions_) etat->gele = true;
    if (nouvelles) tout_gele_ = true;
  }

  // The next COMMIT a client sends (the query "COMMIT" of the server's protocol) never reaches the
  // server: its connection stalls from that packet on.
  void GeleAuCommit() { au_commit_ = true; }

  // Connections opened from now on are carried (the login, the driver's own set-up) until the
  // client sends a packet holding `fragment`, then stall: nothing of it reaches the server, no
  // answer comes back. With `connexions` above 0, only that many connections opened next; the
  // ones after them are carried whole.
  void SilenceALaRequete(const std::string& fragment, int connexions = 0) {
    std::lock_guard<std::mutex> garde(mutex_);
    silence_a_ = fragment;
    silences_restants_ = connexions;
  }

  // Connections opened from now on are forwarded again (those stalled stay so).
  void Degele() {
    tout_gele_ = false;
    std::lock_guard<std::mutex> garde(mutex_);
    silence_a_.clear();
  }

  // The connections open now are cut, and new ones refused (its port no longer listens) until
  // Accueille: a server stopped and started again on the same port.
  void Refuse() {
    std::lock_guard<std::mutex> garde(mutex_);
    refuse_ = true;
    for (const auto& etat : connexions_) etat->coupe = true;
  }
  void Accueille() { refuse_ = false; }

  // The connections open now are cut (closed both ways); later ones reach `port` of 127.0.0.1.
  void Redirige(int port) {
    std::lock_guard<std::mutex> garde(mutex_);
    port_serveur_ = port;
    for (const auto& etat : connexions_) etat->coupe = true;
  }

 private:
  static sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
  }
  static sockaddr* Sockaddr(sockaddr_in& a) { return reinterpret_cast<sockaddr*>(&a); }

  bool Fini() const { return fin_ || std::chrono::steady_clock::now() > limite_; }

  // Listens again on the port it had, which its connections, open or in TIME_WAIT, still hold.
  void Ecoute() {
    ecoute_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int oui = 1;
    sockaddr_in adresse = Loopback(port_);
    if (ecoute_ >= 0 &&
        (setsockopt(ecoute_, SOL_SOCKET, SO_REUSEADDR, &oui, sizeof oui) != 0 ||
         bind(ecoute_, Sockaddr(adresse), sizeof adresse) != 0 || listen(ecoute_, 16) != 0)) {
      close(ecoute_);
      ecoute_ = -1;
    }
  }

  void Accepte() {
    while (!Fini()) {
      if (refuse_ && ecoute_ >= 0) {
        close(ecoute_);
        ecoute_ = -1;
      }
      if (!refuse_ && ecoute_ < 0) Ecoute();
      if (ecoute_ < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
      pollfd p{ecoute_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const int client = accept4(ecoute_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      if (tout_gele_) {
        tenues_.push_back(client);
        continue;
      }
      const int serveur = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in adresse = Loopback(port_serveur_);
      if (serveur < 0 || connect(serveur, Sockaddr(adresse), sizeof adresse) != 0) {
        close(client);
        if (serveur >= 0) close(serveur);
        continue;
      }
      auto etat = std::make_shared<Etat>();
      std::lock_guard<std::mutex> garde(mutex_);
      etat->silence_a = silence_a_;
      if (silences_restants_ > 0 && --silences_restants_ == 0) silence_a_.clear();
      connexions_.push_back(etat);
      relais_.emplace_back([this, client, serveur, etat] { Relaie(client, serveur, *etat); });
    }
    for (const int fd : tenues_) close(fd);
  }

  struct Etat {
    std::atomic<bool> gele{false};
    std::atomic<bool> coupe{false};
    std::string silence_a;  // stalls at the client's first packet holding it ("" never)
  };

  // Carries the bytes of one connection both ways until either side closes it, the proxy stops,
  // or, once stalled, only holds both sockets open.
  void Relaie(int client, int serveur, Etat& etat) {
    std::array<char, 16384> tampon{};
    const std::atomic<bool>& gele = etat.gele;
    while (!Fini() && !etat.coupe) {
      if (gele) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        continue;
      }
      std::array<pollfd, 2> p = {pollfd{client, POLLIN, 0}, pollfd{serveur, POLLIN, 0}};
      if (poll(p.data(), p.size(), 50) <= 0) continue;
      if (gele) continue;
      bool ferme = false;
      for (size_t i = 0; i < p.size() && !ferme; ++i) {
        if ((p[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        const ssize_t n = read(p[i].fd, tampon.data(), tampon.size());
        const int vers = i == 0 ? serveur : client;
        if (i == 0 && n > 0 && !etat.silence_a.empty() &&
            std::string_view(tampon.data(), static_cast<size_t>(n)).find(etat.silence_a) !=
                std::string_view::npos) {
          etat.gele = true;
          break;
        }
        if (i == 0 && n > 0 && au_commit_ &&
            std::string_view(tampon.data(), static_cast<size_t>(n))
                    .find("\x03"
                          "COMMIT") != std::string_view::npos &&
            au_commit_.exchange(false)) {
          etat.gele = true;
          break;
        }
        ferme = n <= 0 || !EcritTout(vers, tampon.data(), static_cast<size_t>(n));
      }
      if (ferme) break;
    }
    close(client);
    close(serveur);
  }

  static bool EcritTout(int fd, const char* data, size_t n) {
    while (n > 0) {
      const ssize_t ecrit = write(fd, data, n);
      if (ecrit <= 0) return false;
      data += ecrit;
      n -= static_cast<size_t>(ecrit);
    }
    return true;
  }

  std::atomic<int> port_serveur_;
  std::atomic<bool> tout_gele_{false};
  std::atomic<bool> au_commit_{false};
  std::atomic<bool> refuse_{false};  // Refuse: the port listens no more
  std::string silence_a_;            // SilenceALaRequete, under mutex_
  int silences_restants_ = 0;        // connections silence_a_ still applies to (0: every one)
  std::vector<int> tenues_;          // sockets accepted while the whole network stalls
  std::chrono::steady_clock::time_point limite_;
  int ecoute_ = -1;
  int port_ = 0;
  std::atomic<bool> fin_{false};
  std::mutex mutex_;
  std::vector<std::shared_ptr<Etat>> connexions_;
  std::vector<std::thread> relais_;
  std::thread accepteur_;
};

}  // namespace remuvax::testing

#endif  // REMUVAX_TESTS_DRIVER_MANDATAIRE_TCP_H_
