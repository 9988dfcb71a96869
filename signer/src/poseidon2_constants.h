// Poseidon2 round constants and internal diagonal for width 12 over the Goldilocks field.
#pragma once

#include <cstdint>

namespace quarvel::signer::poseidon2_constants {

// These tables hold the fixed parameters of the hash permutation behind the Schnorr challenge and
// the message hash, so changing or reordering one entry changes the digests, and signatures made
// before stop verifying. The round schedule is 4 full, 22 partial, then 4 full rounds: a full
// round uses a whole row of 12 external constants, a partial round a single internal one, 8 * 12 +
// 22 = 118 in total. Each literal is below the Goldilocks prime 2^64 - 2^32 + 1, so it is already
// a canonical field element and needs no reduction. As inline constexpr arrays they can be
// included from several source files without duplicate definitions.
inline constexpr uint64_t kInternalDiagonal[12] = {
    0xc3b6c08e23ba9300ull, 0xd84b5de94a324fb6ull, 0x0d0c371c5b35b84full, 0x7964f570e7188037ull,
    0x5daf18bbd996604bull, 0x6743bc47b9595257ull, 0x5528b9362c59bb70ull, 0xac45e25b7127b68bull,
    0xa2077d7dfbb606b5ull, 0xf3faac6faee378aeull, 0x0c6388b51545e883ull, 0xd27dbb6944917b60ull,
};

// External round constants, full rounds 0..7 (0..3 before the partial rounds, 4..7 after).
inline constexpr uint64_t kExternalConstants[8][12] = {
    {0xd70193d17ab3b7d6ull, 0xa2c3662a78a9162bull, 0x7a9fda827556ad44ull, 0xe8d5501818c99643ull,
     0x4c7a8fced4d5fd38ull, 0x55ab38985c0c513dull, 0x28a17bd016210b0bull, 0x8f8277679ec32fa8ull,
     0x768b3c3d68a460e9ull, 0x872a022eb559d941ull, 0xd1316dd4b3b97973ull, 0xa7b608e578321000ull},
    {0x3fa02c87b0bee026ull, 0x7a38f0022e13c31eull, 0x00c054f3c5e8d20dull, 0x439f50f4bca7242full,
     0x4d0938aa57cd517full, 0xb2e03ac5fb6b9a7dull, 0xe29d1f4237bedca8ull, 0x05b7c844bc99b848ull,
     0x91cc0b73f34e17edull, 0x876e4427694bd755ull, 0x67002ae0725c612dull, 0x05351f20e0b6315full},
    {0x2e3b9ef5457eb60bull, 0xd9ac17618c3783ddull, 0x0807528ad8874bcfull, 0xc78d546a455d2a0eull,
     0xf8b930c81e2481f0ull, 0x712707d8dff3b041ull, 0xdcb8c0aa0b9d34c3ull, 0x9baddbdf2ee3a468ull,
     0x2dd16d50c5176c78ull, 0x89eac5cfbc075cd3ull, 0x2a741dea181587f3ull, 0x1a4d6aa85a113d84ull},
    {0x4d736286a2387e34ull, 0x8bad5dfc4fcb3ee3ull, 0x84fbd03adb77c56aull, 0x8d5cdd1a23ec53a2ull,
     0x036f08f08fff28ecull, 0xb717a3f4dbdfb443ull, 0x58a074b5509d645cull, 0xf92bf834e4b87718ull,
     0x1541c3a0baa5ac4bull, 0x22149e6783e67692ull, 0x9be8b5d9e112476full, 0x41e0969f62babb76ull},
    {0xbc585ad3b9443dbbull, 0xf28dd3206975cbb1ull, 0xdd8815e53ca045e0ull, 0xde82c416b9e701baull,
     0xc5cb875233afa025ull, 0x7212697cd897ffa9ull, 0x67844790aa63cfd7ull, 0xdc0b9cfa97fe65c3ull,
     0xe8fe091869a82070ull, 0x62902bb2e413c6d1ull, 0x29f9f5001fb84f57ull, 0xbe1014796ef5f8beull},
    {0x71feb53e9bdba19cull, 0x251054f592ebb71cull, 0xe1a57643a4bb284bull, 0xa4ba6f87a45b739bull,
     0x2c1fcade0b958c49ull, 0xbbb424cda9a3e360ull, 0x2ca647354c5f3f54ull, 0xc9277b64d152e084ull,
     0xdbc9ac97445eff17ull, 0x6f6cdf3198969f70ull, 0x1de29d14fa76d8f1ull, 0x73337458a8cc1d19ull},
    {0xb87e775e2fb3ab23ull, 0xf166a1c7a565c80bull, 0xb24be06f426c747full, 0xc281e8c49482ce00ull,
     0x51974c3b3b726c2dull, 0x87444cf8caf7d619ull, 0x7c362f827a580cedull, 0x9567af14667647a0ull,
     0xcbf0473cbec54e37ull, 0xe3209dedeff4f620ull, 0xd43ad94e45a4c4eeull, 0x976981ee73f41768ull},
    {0xef707a224e207258ull, 0x2fc779e10e6362eeull, 0x29b5ee60ad8c891full, 0x96b37b39d8bfd667ull,
     0x877df68a8b22e733ull, 0x5c41746f562c8d9full, 0x0c9d76751052b71aull, 0xfb3465341bf1c087ull,
     0xa0d14dc614d15eb1ull, 0xdc27d17136906fa6ull, 0x482e163b05ec397full, 0x0273a462992366efull},
};

// Internal round constants, partial rounds 0..21 (added to s0).
inline constexpr uint64_t kInternalConstants[22] = {
    0xa571418d95897b60ull, 0x8f32676574fcf6d3ull, 0x731102d4e3fb1bbeull, 0x0330f08328a82d2bull,
    0x7f0449b6557f785dull, 0x62f06210658dcbcbull, 0xd5a98af9f89c458bull, 0x77ec69083a346385ull,
    0xef7ca48bbc27f890ull, 0x53e9652f61eac532ull, 0xa71c634abff4f0ccull, 0xb16f5f0d7e28ea29ull,
    0xc9dde31d0a003ab2ull, 0x2ddadf9775902533ull, 0xe4fa73fb16408b47ull, 0x90242ebc00d2ee59ull,
    0xbb02dffd9f381982ull, 0xdea328364c50907cull, 0x1395d3b924857cf8ull, 0x7d3ead0d5aec04e6ull,
    0xc2f12be3fed74668ull, 0x0ba3c338f8c3d285ull,
};

}  // namespace quarvel::signer::poseidon2_constants
