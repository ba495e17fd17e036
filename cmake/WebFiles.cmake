# Writes OUT/files.json: the byte sizes of the page's large downloads, for its loading bar.
file(SIZE ${OUT}/strokeblade.wasm wasm)
file(SIZE ${OUT}/strokeblade.data data)
file(WRITE ${OUT}/files.json "{\"strokeblade.wasm\": ${wasm}, \"strokeblade.data\": ${data}}\n")
