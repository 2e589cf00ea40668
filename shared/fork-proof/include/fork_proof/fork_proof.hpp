#pragma once

#include "fork_proof/cable/error.hpp"
#include "fork_proof/cable/mirror.hpp"
#include "fork_proof/cable/protocolo.hpp"
#include "fork_proof/cable/servidor.hpp"
#include "fork_proof/entrada.hpp"
#include "fork_proof/escritor.hpp"
#include "fork_proof/fork.hpp"
#include "fork_proof/monotonico.hpp"
#include "fork_proof/publicacion.hpp"
#include "fork_proof/testigo.hpp"
#include "fork_proof/tipos.hpp"
