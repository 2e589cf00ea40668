#pragma once

#include "fork_proof/entrada.hpp"
#include "fork_proof/escritor.hpp"
#include "fork_proof/fork.hpp"
#include "fork_proof/tipos.hpp"
