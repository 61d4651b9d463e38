# Sourced by test.sh and the benchmarks: a throwaway PostgreSQL 15 cluster on 127.0.0.1 with a
# temporary data directory and password authentication, removed again when the shell exits.

PG_BIN=/usr/lib/postgresql/15/bin

pg_test_server_stop() {
  if [ -n "${PG_TEST_DIR:-}" ] && [ -d "$PG_TEST_DIR" ]; then
    runuser -u postgres -- "$PG_BIN/pg_ctl" -D "$PG_TEST_DIR/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$PG_TEST_DIR"
  fi
}

pg_test_server_start() {
  PG_TEST_DIR=$(mktemp -d /tmp/quotation-pg.XXXXXX)
  trap pg_test_server_stop EXIT
  chown postgres: "$PG_TEST_DIR"
  local port=55432
  while (echo >/dev/tcp/127.0.0.1/$port) 2>/dev/null; do port=$((port + 1)); done
  local password
  password=$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
  printf '%s\n' "$password" > "$PG_TEST_DIR/pwfile"
  chown postgres: "$PG_TEST_DIR/pwfile"
  runuser -u postgres -- "$PG_BIN/initdb" -D "$PG_TEST_DIR/data" -U quotation_test \
    --pwfile="$PG_TEST_DIR/pwfile" --auth=scram-sha-256 -E UTF8 --locale=C.UTF-8 >/dev/null
  rm -f "$PG_TEST_DIR/pwfile"
  runuser -u postgres -- "$PG_BIN/pg_ctl" -D "$PG_TEST_DIR/data" -l "$PG_TEST_DIR/log" -w \
    -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$PG_TEST_DIR -c fsync=off -c max_connections=60" \
    start >/dev/null
  export QUOTATION_TEST_PGHOST=127.0.0.1
  export QUOTATION_TEST_PGPORT=$port
  export QUOTATION_TEST_PGUSER=quotation_test
  export QUOTATION_TEST_PGPASSWORD=$password
}
